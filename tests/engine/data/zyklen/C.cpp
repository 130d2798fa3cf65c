#include "C.h"

#include "zyklen/A.h"
