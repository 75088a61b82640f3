/*
 * Reads card and PCM details through ALSA's control interface, without opening a stream. Each
 * query on a card opens its control device in a scoped handle, so every return path closes it.
 */
#include "platform/sound_cards_alsa.h"

#include <alsa/asoundlib.h>

namespace {

struct CtlHandle {
    snd_ctl_t *ctl = nullptr;
    explicit CtlHandle(int card)
    {
        const std::string name = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, name.c_str(), 0) < 0)
            ctl = nullptr;
    }
    ~CtlHandle()
    {
        if (ctl)
            snd_ctl_close(ctl);
    }
    CtlHandle(const CtlHandle &) = delete;
    CtlHandle &operator=(const CtlHandle &) = delete;
};

} // namespace

std::vector<int> alsaCards()
{
    std::vector<int> cards;
    // Starting from -1 asks ALSA for the first card; it sets -1 again after the last, which ends
    // the loop. An error ends it too, keeping the cards found so far.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0)
        cards.push_back(card);
    return cards;
}

bool alsaCardInfo(int card, AlsaCardInfo *info)
{
    if (card < 0)
        return false;
    CtlHandle handle(card);
    if (!handle.ctl)
        return false;
    snd_ctl_card_info_t *cardInfo;
    snd_ctl_card_info_alloca(&cardInfo);
    if (snd_ctl_card_info(handle.ctl, cardInfo) < 0)
        return false;
    info->index = card;
    // The strings point into cardInfo, which lives on this function's stack, so they are copied
    // here.
    info->id = snd_ctl_card_info_get_id(cardInfo);
    info->name = snd_ctl_card_info_get_name(cardInfo);
    info->driver = snd_ctl_card_info_get_driver(cardInfo);
    return true;
}

bool alsaCardHasPcm(int card, bool capture, int device, std::string *pcmName)
{
    if (card < 0)
        return false;
    CtlHandle handle(card);
    if (!handle.ctl)
        return false;
    snd_pcm_info_t *pcmInfo;
    snd_pcm_info_alloca(&pcmInfo);
    int candidate = -1;
    while (snd_ctl_pcm_next_device(handle.ctl, &candidate) == 0 && candidate >= 0) {
        if (device >= 0 && candidate != device)
            continue;
        snd_pcm_info_set_device(pcmInfo, unsigned(candidate));
        snd_pcm_info_set_subdevice(pcmInfo, 0);
        snd_pcm_info_set_stream(
            pcmInfo, capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK);
        // A device without the wanted direction fails here, so the search moves on to the next
        // one.
        if (snd_ctl_pcm_info(handle.ctl, pcmInfo) < 0)
            continue;
        if (pcmName)
            *pcmName = snd_pcm_info_get_name(pcmInfo);
        return true;
    }
    return false;
}
