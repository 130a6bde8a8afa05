#pragma once
#include "core/shared/shared.h"
#include "platform/db/db.h"
