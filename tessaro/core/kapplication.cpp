/*
 * Passes its arguments to QApplication, which needs argc and argv to outlive it.
 */
#include "kapplication.h"

KApplication::KApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

KApplication::~KApplication() = default;
