#include "../../tests/support/windowaccess.h"
