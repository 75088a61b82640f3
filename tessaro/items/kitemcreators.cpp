// Every class of this folder that descriptions create by name.
#include "kcreator.h"
#include "kframeitem.h"
#include "kicon.h"
#include "kimageitem.h"
#include "klabel.h"
#include "klayerwidget.h"
#include "kpushbutton.h"
#include "ksplitwidget.h"
#include "ksplitwidgetext.h"
#include "kstackedwidget.h"
#include "ktabitem.h"
#include "ktablewidget.h"
#include "ktabwidget.h"

// Each class needs its own entry, and its header included above: KSplitWidget and KSplitWidgetExt,
// for instance, are registered separately. All twelve entries pass KWidgetCreatorBase as the
// second argument, so a further widget class takes one include and one line of the same form.
K_REGISTER_CREATOR(KFrameItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KLabel, KWidgetCreatorBase);
K_REGISTER_CREATOR(KImageItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KIcon, KWidgetCreatorBase);
K_REGISTER_CREATOR(KPushButton, KWidgetCreatorBase);
K_REGISTER_CREATOR(KSplitWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KSplitWidgetExt, KWidgetCreatorBase);
K_REGISTER_CREATOR(KStackedWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KTabItem, KWidgetCreatorBase);
K_REGISTER_CREATOR(KTabWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KTableWidget, KWidgetCreatorBase);
K_REGISTER_CREATOR(KLayerWidget, KWidgetCreatorBase);
