// Every class of this folder that descriptions create by name.
#include "kbuttongroup.h"
#include "kcheckbutton.h"
#include "kcreator.h"
#include "kframeitem.h"
#include "kicon.h"
#include "kimageitem.h"
#include "klabel.h"
#include "kpushbutton.h"
#include "kradiobutton.h"
#include "ktextitem.h"
#include "ktoolbar.h"

K_REGISTER_CREATOR(KFrameItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KLabel, KWidgetCreatorBase);
K_REGISTER_CREATOR(KImageItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KIcon, KWidgetCreatorBase);
K_REGISTER_CREATOR(KPushButton, KWidgetCreatorBase);
K_REGISTER_CREATOR(KTextItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KToolBar, KWidgetCreatorBase);
K_REGISTER_CREATOR(KCheckButton, KWidgetCreatorBase);
K_REGISTER_CREATOR(KRadioButton, KWidgetCreatorBase);
K_REGISTER_CREATOR(KButtonGroup, KWidgetCreatorBase);
