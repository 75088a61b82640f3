// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kfindchild.h"
#include "khelper.h"
#include "ksignalconnector.h"
#include "kspacer.h"
#include "kwidget.h"
#include "kwindow.h"

K_REGISTER_CREATOR(KWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KSpacer, KWidgetCreatorBase);
K_REGISTER_CREATOR(KWindow, KWindowCreatorBase);
K_REGISTER_CREATOR(KHelper, KHelperCreatorBase);
K_REGISTER_CREATOR(KFindChild, KHelperCreatorBase);
K_REGISTER_CREATOR(KSignalConnector, KHelperCreatorBase);
