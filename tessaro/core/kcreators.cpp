// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kspacer.h"
#include "kwidget.h"
#include "kwindow.h"

K_REGISTER_CREATOR(KWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KSpacer, KWidgetCreatorBase);
K_REGISTER_CREATOR(KWindow, KWindowCreatorBase);
