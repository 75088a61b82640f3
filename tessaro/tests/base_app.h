#pragma once

#include <QtWidgets/QApplication>

// One application object for the whole test program, made on first use.
inline QApplication *baseTestApplication()
{
    static int argc = 1;
    static char name[] = "tessaro_base_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}
