// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kframeitem.h"
#include "kicon.h"
#include "kimageitem.h"
#include "klabel.h"
#include "kpushbutton.h"

K_REGISTER_CREATOR(KFrameItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KLabel, KWidgetCreatorBase);
K_REGISTER_CREATOR(KImageItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KIcon, KWidgetCreatorBase);
K_REGISTER_CREATOR(KPushButton, KWidgetCreatorBase);
