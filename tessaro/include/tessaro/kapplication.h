#pragma once

#include "tessaro_global.h"

#include <QtWidgets/QApplication>

// The application class programs may use in place of QApplication; native events all go on
// to Qt's own handling.
class TESSARO_EXPORT KApplication : public QApplication {
    Q_OBJECT

public:
    KApplication(int &argc, char **argv);
    ~KApplication() override;
};
