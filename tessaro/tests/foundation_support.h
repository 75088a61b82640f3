#pragma once
// One QApplication for the whole test program, made on first use.
#include <QtWidgets/QApplication>

inline QApplication *foundationApp()
{
    static int argc = 1;
    static char name[] = "foundation_test";
    static char *argv[] = { name, nullptr };
    static QApplication *app = new QApplication(argc, argv);
    return app;
}
