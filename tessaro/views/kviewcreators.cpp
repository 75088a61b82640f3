// Every class of this folder that descriptions create by name.
#include "kcommonlistwidget.h"
#include "kcreator.h"
#include "klistwidget.h"

K_REGISTER_CREATOR(KListWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCommonListWidget, KWidgetCreatorBase);
