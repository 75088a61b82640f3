// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kpopupwindow.h"

K_REGISTER_CREATOR(KPopupWindow, KWindowCreatorBase);
