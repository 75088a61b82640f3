/*
 * Carries out the recording-mixer operations on ALSA's simple mixer. Each line operation turns the
 * mixer id into a control name, opens a short-lived session on it, picks an element by its
 * best-ranked name and writes the control; nothing stays open between calls. An id without a name
 * gives a closed session, which has no elements, so the operation fails without a special case.
 * With control names given, ids are positions in that list and the list of cards is not consulted.
 */
#include "platform/mixer_alsa.h"

#include "platform/sound_cards_alsa.h"

#include <alsa/asoundlib.h>
#include <strings.h>

namespace {

// One simple-mixer session on a card, closed on every path.
class SimpleMixer {
public:
    // Opens, attaches, registers and loads in that order, since elements exist only after the
    // load. Failure is not reported here: callers see it through isOpen() or an empty element
    // list.
    explicit SimpleMixer(const std::string &name)
    {
        // An empty name is what controlName() gives for an id it cannot resolve.
        if (name.empty() || snd_mixer_open(&m_handle, 0) < 0) {
            m_handle = nullptr;
            return;
        }
        if (snd_mixer_attach(m_handle, name.c_str()) < 0
            || snd_mixer_selem_register(m_handle, nullptr, nullptr) < 0
            || snd_mixer_load(m_handle) < 0) {
            // A session that failed halfway is closed at once and nulled, so isOpen() stays false
            // and the destructor does not close it again.
            snd_mixer_close(m_handle);
            m_handle = nullptr;
        }
    }
    ~SimpleMixer()
    {
        if (m_handle)
            snd_mixer_close(m_handle);
    }
    // Copying is barred because two objects would close the same handle.
    SimpleMixer(const SimpleMixer &) = delete;
    SimpleMixer &operator=(const SimpleMixer &) = delete;

    bool isOpen() const { return m_handle != nullptr; }

    // Active elements in the mixer's order.
    std::vector<snd_mixer_elem_t *> elements() const
    {
        std::vector<snd_mixer_elem_t *> result;
        if (!m_handle)
            return result;
        for (snd_mixer_elem_t *e = snd_mixer_first_elem(m_handle); e; e = snd_mixer_elem_next(e)) {
            if (snd_mixer_selem_is_active(e))
                result.push_back(e);
        }
        return result;
    }

private:
    snd_mixer_t *m_handle = nullptr;
};

bool isCaptureSelector(snd_mixer_elem_t *e)
{
    if (snd_mixer_selem_is_enum_capture(e))
        return true;
    // Some drivers leave the direction of their source enumeration open.
    return snd_mixer_selem_is_enumerated(e) && !snd_mixer_selem_is_enum_playback(e)
        && strcasestr(snd_mixer_selem_get_name(e), "source") != nullptr;
}

// Enumerations are left out so that a selector is not taken for a line with a level or switch.
bool isCaptureLine(snd_mixer_elem_t *e)
{
    return !snd_mixer_selem_is_enumerated(e)
        && (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e));
}

snd_mixer_elem_t *findSelector(const SimpleMixer &mixer)
{
    for (snd_mixer_elem_t *e : mixer.elements()) {
        if (isCaptureSelector(e))
            return e;
    }
    return nullptr;
}

// The best line for `line` among the capture lines that satisfy `usable`.
template <typename Usable>
snd_mixer_elem_t *findLine(const SimpleMixer &mixer, const std::string &line, Usable usable)
{
    // Both lists grow together, so the index that bestMixerLine() finds among the names also picks
    // the element. Filtering by `usable` comes before ranking: a better-named line without the
    // needed control cannot hide a lesser one that has it.
    std::vector<snd_mixer_elem_t *> candidates;
    std::vector<std::string> names;
    for (snd_mixer_elem_t *e : mixer.elements()) {
        if (isCaptureLine(e) && usable(e)) {
            candidates.push_back(e);
            names.push_back(snd_mixer_selem_get_name(e));
        }
    }
    const int index = bestMixerLine(line, names);
    return index < 0 ? nullptr : candidates[size_t(index)];
}

std::vector<std::string> enumItems(snd_mixer_elem_t *e)
{
    std::vector<std::string> items;
    const int count = snd_mixer_selem_get_enum_items(e);
    for (int i = 0; i < count; ++i) {
        char name[128] = {};
        // The last byte is held back and stays zero. An unreadable item keeps its place as an
        // empty name, because list positions are later written back as item numbers; an empty name
        // matches no line.
        if (snd_mixer_selem_get_enum_item_name(e, unsigned(i), sizeof(name) - 1, name) < 0)
            name[0] = 0;
        items.emplace_back(name);
    }
    return items;
}

bool hasExclusiveGroup(const SimpleMixer &mixer)
{
    for (snd_mixer_elem_t *e : mixer.elements()) {
        if (isCaptureLine(e) && snd_mixer_selem_has_capture_switch_exclusive(e))
            return true;
    }
    return false;
}

// Answers from the card's own data without opening its mixer, and leaves `destination` untouched
// on failure.
bool cardDestination(int card, bool capture, MixerDestination *destination)
{
    AlsaCardInfo info;
    if (!alsaCardHasPcm(card, capture) || !alsaCardInfo(card, &info))
        return false;
    destination->name = info.name;
    destination->deviceNumber = card;
    return true;
}

// A named control device has no card data to consult, so being able to open its mixer is the test.
// The session closes again at once.
bool namedDestination(const std::string &name, int mixer, MixerDestination *destination)
{
    if (!SimpleMixer(name).isOpen())
        return false;
    destination->name = name;
    destination->deviceNumber = mixer;
    return true;
}

} // namespace

AlsaMixerBackend::AlsaMixerBackend(std::vector<std::string> controlNames)
    : m_controlNames(std::move(controlNames))
{
}

// With the names "pulse" and "hw:1", id 1 gives "hw:1" and id 2 gives an empty string; with no
// names, id 2 gives "hw:2".
std::string AlsaMixerBackend::controlName(int mixer) const
{
    if (mixer < 0)
        return std::string();
    if (m_controlNames.empty())
        return "hw:" + std::to_string(mixer);
    return size_t(mixer) < m_controlNames.size() ? m_controlNames[size_t(mixer)] : std::string();
}

bool AlsaMixerBackend::setLineMute(int mixer, const std::string &line, bool mute)
{
    SimpleMixer m(controlName(mixer));
    // Only lines with a capture switch compete, so one that has just a volume is not chosen here.
    snd_mixer_elem_t *e = findLine(
        m, line, [](snd_mixer_elem_t *e) { return snd_mixer_selem_has_capture_switch(e); });
    if (!e)
        return false;
    int current = 0;
    // The value read is not used: the read makes a control that cannot be read fail before
    // anything is written.
    if (snd_mixer_selem_get_capture_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &current) < 0)
        return false;
    // A capture switch that is on records the line: it is the opposite of a mute.
    return snd_mixer_selem_set_capture_switch_all(e, mute ? 0 : 1) == 0;
}

bool AlsaMixerBackend::setLineVolume(int mixer, const std::string &line, int percent)
{
    SimpleMixer m(controlName(mixer));
    snd_mixer_elem_t *e = findLine(
        m, line, [](snd_mixer_elem_t *e) { return snd_mixer_selem_has_capture_volume(e); });
    if (!e)
        return false;
    long minimum = 0;
    long maximum = 0;
    if (snd_mixer_selem_get_capture_volume_range(e, &minimum, &maximum) < 0)
        return false;
    // The percentage is mapped to the element's own raw range, which need not start at 0, and
    // written to all channels.
    return snd_mixer_selem_set_capture_volume_all(e, scaledVolume(minimum, maximum, percent)) == 0;
}

bool AlsaMixerBackend::selectRecordingSource(int mixer, const std::string &line)
{
    SimpleMixer m(controlName(mixer));
    if (!m.isOpen())
        return false;
    // An enumeration takes precedence over exclusive switches. When it has no item for the line,
    // the call fails without trying the switches.
    if (snd_mixer_elem_t *selector = findSelector(m)) {
        const int item = bestMixerLine(line, enumItems(selector));
        if (item < 0)
            return false;
        bool written = false;
        // The item is written channel by channel until one cannot be read, which marks the end of
        // the selector's channels. If channels 0 and 1 read and 2 does not, two writes are made
        // and the result is true; if channel 0 already fails, nothing was written and the result
        // is false.
        for (int channel = 0; channel <= SND_MIXER_SCHN_LAST; ++channel) {
            unsigned current = 0;
            const auto ch = snd_mixer_selem_channel_id_t(channel);
            if (snd_mixer_selem_get_enum_item(selector, ch, &current) < 0)
                break;
            // A failed write ends the call at once; channels written before it keep the new item.
            if (snd_mixer_selem_set_enum_item(selector, ch, unsigned(item)) < 0)
                return false;
            written = true;
        }
        return written;
    }
    // Older cards: switching one line of an exclusive group on switches the others off.
    snd_mixer_elem_t *e = findLine(m, line,
        [](snd_mixer_elem_t *e) { return snd_mixer_selem_has_capture_switch_exclusive(e); });
    return e && snd_mixer_selem_set_capture_switch_all(e, 1) == 0;
}

// Accepts the same two kinds of selector that selectRecordingSource() can drive. Routing branches
// on this answer, so the two have to stay in step.
bool AlsaMixerBackend::hasSourceSelector(int mixer)
{
    SimpleMixer m(controlName(mixer));
    return findSelector(m) || hasExclusiveGroup(m);
}

std::vector<std::string> AlsaMixerBackend::recordingSources(int mixer)
{
    SimpleMixer m(controlName(mixer));
    std::vector<std::string> names;
    // Keeps the first occurrence of a name, as a line and a selector item may share one.
    auto add = [&names](const std::string &name) {
        for (const std::string &known : names) {
            if (known == name)
                return;
        }
        names.push_back(name);
    };
    for (snd_mixer_elem_t *e : m.elements()) {
        if (isCaptureSelector(e)) {
            for (const std::string &item : enumItems(e))
                add(item);
        } else if (isCaptureLine(e)) {
            add(snd_mixer_selem_get_name(e));
        }
    }
    return names;
}

std::vector<int> AlsaMixerBackend::mixerIds()
{
    if (m_controlNames.empty())
        return alsaCards();
    std::vector<int> ids;
    for (size_t k = 0; k < m_controlNames.size(); ++k)
        ids.push_back(int(k));
    return ids;
}

bool AlsaMixerBackend::recordingDestination(int mixer, MixerDestination *destination)
{
    if (m_controlNames.empty())
        return cardDestination(mixer, true, destination);
    return namedDestination(controlName(mixer), mixer, destination);
}

bool AlsaMixerBackend::playbackDestination(int mixer, MixerDestination *destination)
{
    if (m_controlNames.empty())
        return cardDestination(mixer, false, destination);
    return namedDestination(controlName(mixer), mixer, destination);
}

// With control names, the first one is taken without trying to open it. Otherwise the first card
// that has a capture PCM wins.
int AlsaMixerBackend::firstRecordingMixer()
{
    if (!m_controlNames.empty())
        return 0;
    for (int card : alsaCards()) {
        if (alsaCardHasPcm(card, true))
            return card;
    }
    return -1;
}
