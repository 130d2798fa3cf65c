#pragma once

#include <QPrinter>
#include <QPdfView>
