#pragma once

#include "F.h"
