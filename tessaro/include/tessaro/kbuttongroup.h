#pragma once

#include "kwidget.h"

class KButtonGroupPrivate;
class KRadioButton;

// A container that makes its radio buttons exclusive: a click on a member checks it, unchecks
// every other member and emits radioSelected. Members are the radio buttons below the group
// when a description has built its children (a radio button's own children are not searched),
// and radio buttons added later through addItem. Check buttons never join.
class TESSARO_EXPORT KButtonGroup : public KWidget {
    Q_OBJECT

public:
    explicit KButtonGroup(QGraphicsItem *parent = nullptr);
    ~KButtonGroup() override;

    // The members in the order they joined; destroyed ones are gone.
    QList<KRadioButton *> buttons() const;

    void construct() override;
    void addItem(KWidget *item) override;
    // Leaves membership alone.
    void removeItem(KWidget *item) override;

Q_SIGNALS:
    void radioSelected(QObject *button);

protected:
    void childEvent(QChildEvent *event) override;

private Q_SLOTS:
    void on_button_state_changed();

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KButtonGroup)
    Q_DISABLE_COPY(KButtonGroup)
    void addRadioButton(KWidget *widget);
};
