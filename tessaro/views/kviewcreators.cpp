// Every class of this folder that descriptions create by name.
#include "kcommonlistwidget.h"
#include "kcommontreewidget.h"
#include "kcreator.h"
#include "klistwidget.h"
#include "ktreewidget.h"

K_REGISTER_CREATOR(KListWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCommonListWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KTreeWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCommonTreeWidget, KWidgetCreatorBase);
