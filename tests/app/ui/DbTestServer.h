#pragma once
#include "../../Allgemeines/DbTestServer.h"
