// The playback path: each output buffer takes one packet per player channel, decodes it,
// tells the channel how its queue stands, mixes the channels and applies the master volume.
#include "audiostream_p.h"
#include "playerdecoder.h"

#include <sonvia/iaudioplayerchannel.h>

#include <algorithm>
#include <cstring>

namespace {

// One buffer's calls of a channel: its decoded packet, or null when it has none or was
// removed by a callback meanwhile (a removed channel is not called again).
SampleBuffer *takeAndNotify(
    const AudioStreamPrivate &d, IAudioPlayerChannel *channel, PlayerDecoder *decoder)
{
    SampleBuffer *decoded = decoder->decode();
    channel->on_notify(500, decoder->queued(), 0);
    if (!d.stillPlayed(channel, decoder))
        return nullptr;
    channel->on_notify(501, decoded ? 0 : 1, 0);
    return d.stillPlayed(channel, decoder) ? decoded : nullptr;
}

} // namespace

void AudioStreamPrivate::onPlayBuffer(short *output, unsigned long frames)
{
    if (!output)
        return;
    const int samples = int(frames) * 2;
    // The channel table changes only under this lock too, so it holds still while the
    // channels are called, with no engine lock held; but a channel may add or remove channels
    // from its callbacks, on this thread. The buffer is filled for the channels it started
    // with, and the decoders of those removed meanwhile live until it is done.
    std::lock_guard<std::recursive_mutex> calling(callbackLock);
    if (players.empty()) {
        std::fill_n(output, samples, short(0));
        return;
    }
    filling = true;
    fillingPlayers.assign(players.begin(), players.end());
    fillPlayBuffer(output, samples);
    filling = false;
    for (PlayerDecoder *decoder : retiredDecoders)
        delete decoder;
    retiredDecoders.clear();
}

void AudioStreamPrivate::fillPlayBuffer(short *output, int samples)
{
    if (fillingPlayers.size() == 1) {
        const float gain = masterGain();
        const auto [channel, decoder] = fillingPlayers.front();
        const SampleBuffer *decoded = takeAndNotify(*this, channel, decoder);
        const int count = decoded ? std::min(decoded->count, samples) : 0;
        if (gain <= 0 || count <= 2) {
            std::fill_n(output, samples, short(0));
            return;
        }
        const short *pcm = decoded->data();
        if (gain >= 1.0f) {
            std::memcpy(output, pcm, size_t(count) * sizeof(short));
        } else {
            sampleops::scale(pcm, output, count, gain);
        }
        // A packet that decoded short (the first after the encoder's priming) leaves the
        // rest of the buffer silent, never the previous packet's tail.
        std::fill(output + count, output + samples, short(0));
        return;
    }

    if (int(mixBuffer.size()) < samples)
        mixBuffer.resize(size_t(samples));
    float *sum = mixBuffer.data();
    bool contributed = false;
    for (const auto &[channel, decoder] : fillingPlayers) {
        if (!stillPlayed(channel, decoder))
            continue; // removed by an earlier channel's callback
        const SampleBuffer *decoded = takeAndNotify(*this, channel, decoder);
        if (!decoded || decoded->count <= 2)
            continue;
        const int count = std::min(decoded->count, samples);
        if (contributed) {
            sampleops::accumulate(sum, decoded->data(), count);
        } else {
            // The first channel heard sets the sum rather than adding to a cleared one.
            sampleops::widen(sum, decoded->data(), count);
            std::fill(sum + count, sum + samples, 0.0f);
            contributed = true;
        }
    }
    // The mix takes the master volume as it stands: the snapping to silence and to full
    // level belongs to a single channel only.
    const float gain = masterMute.load() ? 0.0f : masterVolume.load();
    if (!contributed || gain <= 0) {
        std::fill_n(output, samples, short(0));
        return;
    }
    sampleops::mixDown(sum, output, samples, gain);
}
