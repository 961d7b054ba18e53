#pragma once

#include <QStringList>

// Every mail, folder and attachment id is a list of texts; ids are equal element by element.
using Id = QStringList;
