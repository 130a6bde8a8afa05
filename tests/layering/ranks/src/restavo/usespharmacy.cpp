#include "pharmacy/pharmacy.h"
