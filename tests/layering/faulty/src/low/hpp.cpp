#include "low/viahpp.hpp"
