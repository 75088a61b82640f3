// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kframeitem.h"
#include "kicon.h"
#include "kimageitem.h"
#include "klabel.h"
#include "kprogressbar.h"
#include "kpushbutton.h"
#include "kscrollarea.h"
#include "kscrollbar.h"
#include "kscrollwidget.h"
#include "kslider.h"

K_REGISTER_CREATOR(KFrameItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KLabel, KWidgetCreatorBase);
K_REGISTER_CREATOR(KImageItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KIcon, KWidgetCreatorBase);
K_REGISTER_CREATOR(KPushButton, KWidgetCreatorBase);
K_REGISTER_CREATOR(KScrollBar, KWidgetCreatorBase);
K_REGISTER_CREATOR(KScrollArea, KWidgetCreatorBase);
K_REGISTER_CREATOR(KScrollWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KSlider, KWidgetCreatorBase);
K_REGISTER_CREATOR(KProgressBar, KWidgetCreatorBase);
