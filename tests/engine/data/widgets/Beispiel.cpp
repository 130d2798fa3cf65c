#include "Beispiel.h"

#include <QtWidgets/QWidget>
#include <QString>
