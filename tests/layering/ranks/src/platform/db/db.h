#pragma once
// platform/db/db.h
