/*
 * Plays the mixer in memory: setup code fills cards with lines and controls, and the engine's
 * operations then change those values. Lookups go through the same name ranking as the ALSA
 * backend, after dropping mixers that cannot open and controls that are disabled. Each line
 * operation is added to the journal whether it succeeds or fails, so the order of attempts can be
 * checked as well as the final values.
 */
#include "platform/mixer_model.h"

// The pointer leads into the line's own vector and lasts only until that vector changes.
ModelMixerBackend::Control *ModelMixerBackend::Line::control(Control::Kind kind)
{
    for (Control &c : controls) {
        if (c.kind == kind)
            return &c;
    }
    return nullptr;
}

ModelMixerBackend::Line *ModelMixerBackend::Mixer::line(const std::string &name)
{
    for (Line &l : lines) {
        if (l.name == name)
            return &l;
    }
    return nullptr;
}

// Recording and playback share the id as device number, so both destinations point to one device.
// The returned reference is good only until `mixers` grows again: a later addCard() may move the
// cards.
ModelMixerBackend::Mixer &ModelMixerBackend::addCard(
    int id, const std::string &name, bool withStereoMix, bool withSelector)
{
    Mixer m;
    m.id = id;
    m.recordingName = name;
    m.recordingDevice = id;
    m.hasPlayback = true;
    m.playbackName = name;
    m.playbackDevice = id;
    const Control mute { Control::Mute, 0 };
    const Control volume { Control::Volume, 0 };
    m.lines.push_back({ kMicrophoneLine, { mute, volume } });
    if (withStereoMix)
        m.lines.push_back({ kStereoMixLine, { mute, volume } });
    if (withSelector) {
        m.selector = std::make_unique<Selector>();
        // Items are copied from the lines already added, so this step has to follow them. Every
        // value starts at 0, meaning nothing is selected yet.
        for (const Line &l : m.lines) {
            m.selector->items.push_back(l.name);
            m.selector->values.push_back(0);
        }
    }
    mixers.push_back(std::move(m));
    return mixers.back();
}

ModelMixerBackend::Mixer *ModelMixerBackend::mixer(int id)
{
    for (Mixer &m : mixers) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

// Operations use this rather than mixer(), so a card marked as unable to open acts as if missing,
// while setup code can still reach it.
ModelMixerBackend::Mixer *ModelMixerBackend::openMixer(int id)
{
    Mixer *m = mixer(id);
    return m && m->canOpen ? m : nullptr;
}

ModelMixerBackend::Control *ModelMixerBackend::findControl(
    int id, const std::string &line, Control::Kind kind)
{
    Mixer *m = openMixer(id);
    if (!m)
        return nullptr;
    // Disabled controls do not count: a line whose only control of the kind is disabled has
    // none.
    std::vector<std::string> names;
    // Runs parallel to `names`, so the index of the best name is also the index of its control.
    std::vector<Control *> controls;
    for (Line &l : m->lines) {
        for (Control &c : l.controls) {
            if (c.kind == kind && c.enabled) {
                names.push_back(l.name);
                controls.push_back(&c);
                // One control per line is enough; going on could list the same line twice.
                break;
            }
        }
    }
    const int index = bestMixerLine(line, names);
    return index < 0 ? nullptr : controls[size_t(index)];
}

bool ModelMixerBackend::setLineMute(int id, const std::string &line, bool mute)
{
    Control *c = findControl(id, line, Control::Mute);
    // A read failure blocks the write too, as in the ALSA backend, which reads a control before
    // setting it. The stored value then stays as it was.
    const bool ok = c && !c->failRead && !c->failWrite;
    if (ok)
        c->value = mute ? 1 : 0;
    calls.push_back({ "mute", id, line, mute ? 1 : 0, ok });
    return ok;
}

bool ModelMixerBackend::setLineVolume(int id, const std::string &line, int percent)
{
    Control *c = findControl(id, line, Control::Volume);
    const bool ok = c && !c->failRead && !c->failWrite;
    // The journal keeps the percentage while the control holds the raw value: 80 with the default
    // maximum of 65535 is stored as 52428.
    if (ok)
        c->value = scaledVolume(0, c->maximum, percent);
    calls.push_back({ "volume", id, line, percent, ok });
    return ok;
}

bool ModelMixerBackend::selectRecordingSource(int id, const std::string &line)
{
    Mixer *m = openMixer(id);
    // A missing card, missing selector or disabled selector all end up as null, which makes the
    // item -1 and the call fail.
    Selector *s = m && m->selector && m->selector->enabled ? m->selector.get() : nullptr;
    const int item = s ? bestMixerLine(line, s->items) : -1;
    const bool ok = item >= 0 && !s->failRead && !s->failWrite;
    if (ok) {
        // A single-choice selector clears the other items; a multiple-choice one only adds. With
        // values 1, 0 and item 1 chosen, the first becomes 0, 1 and the second 1, 1.
        for (size_t k = 0; k < s->values.size(); ++k) {
            if (int(k) == item)
                s->values[k] = 1;
            else if (s->singleChoice)
                s->values[k] = 0;
        }
    }
    calls.push_back({ "select", id, line, 0, ok });
    return ok;
}

// A multiple-choice selector does not count here, although selectRecordingSource() can still set
// it. This lets a test send the routing down its branch without a selector.
bool ModelMixerBackend::hasSourceSelector(int id)
{
    Mixer *m = openMixer(id);
    return m && m->selector && m->selector->enabled && m->selector->singleChoice;
}

std::vector<std::string> ModelMixerBackend::recordingSources(int id)
{
    std::vector<std::string> names;
    if (Mixer *m = openMixer(id)) {
        for (const Line &l : m->lines)
            names.push_back(l.name);
    }
    return names;
}

// Ids come in the order the cards were added, so cards should be added in ascending id order.
// Cards that cannot open are listed too.
std::vector<int> ModelMixerBackend::mixerIds()
{
    std::vector<int> ids;
    for (const Mixer &m : mixers)
        ids.push_back(m.id);
    return ids;
}

bool ModelMixerBackend::recordingDestination(int id, MixerDestination *destination)
{
    Mixer *m = openMixer(id);
    if (!m || !m->hasRecording)
        return false;
    *destination = { m->recordingName, m->recordingDevice };
    return true;
}

bool ModelMixerBackend::playbackDestination(int id, MixerDestination *destination)
{
    Mixer *m = openMixer(id);
    if (!m || !m->hasPlayback)
        return false;
    *destination = { m->playbackName, m->playbackDevice };
    return true;
}

// Takes the first card in insertion order that opens and records, not the lowest id.
int ModelMixerBackend::firstRecordingMixer()
{
    for (const Mixer &m : mixers) {
        if (m.canOpen && m.hasRecording)
            return m.id;
    }
    return -1;
}
