#pragma once
// datastore/datastore.h
