#pragma once
#include "core/shared/databasetables.h"
#include "platform/db/dao.h"
