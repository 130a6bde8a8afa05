#pragma once
// recordstore/recordstore.h
