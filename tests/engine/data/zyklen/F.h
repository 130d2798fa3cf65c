#pragma once

#include "E.h"
