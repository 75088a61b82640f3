#pragma once
// What the program's audio tests hear in a take: its packets decoded with the engine's own
// decoder, and the share of a tone in the newest of them; and a player program the player
// detection finds.
#include "aacframe.h"
#include "codec/aacplusdec.h"
#include "program_support.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace programtest {

// Every packet decoded, one after the other; a packet that yields nothing counts as silence.
inline std::vector<int16_t> decode(const QList<AacFrame> &frames)
{
    AacPlusDec decoder;
    decoder.init(44100, 24000, true, nullptr, 0);
    std::vector<int16_t> pcm;
    std::vector<short> packet(4096);
    for (const AacFrame &frame : frames) {
        int count = 0;
        if (frame.buf.size() > 2) {
            decoder.decode(reinterpret_cast<const unsigned char *>(frame.buf.constData()),
                int(frame.buf.size()), packet.data(), int(packet.size()), count);
        }
        if (count <= 0)
            std::fill(packet.begin(), packet.end(), 0);
        pcm.insert(pcm.end(), packet.begin(), packet.begin() + (count > 0 ? count : 4096));
    }
    return pcm;
}

// The newest `count` packets of the take as mono, decoded from one packet before them so the
// decoder has the overlap; empty while the take is shorter.
inline std::vector<float> newestPackets(const QList<AacFrame> &take, int count)
{
    if (take.size() < count + 1)
        return {};
    const std::vector<int16_t> pcm = decode(take.mid(take.size() - count - 1));
    return testsupport::toMono(pcm.data() + 4096, size_t(count) * 2048, 2);
}

// Waits until the newest packets of the program's take carry 880 and 440 Hz as `enough` wants
// them; the shares of the two then.
inline std::pair<double, double> waitForTones(
    const Vocamix &vocamix, const std::function<bool(double, double)> &enough)
{
    std::pair<double, double> shares;
    waitFor(
        [&] {
            const std::vector<float> mono
                = newestPackets(VocamixInspector::recordedFrames(vocamix), 16);
            if (mono.empty())
                return false;
            shares = { testsupport::toneShare(mono, 44100, 880),
                testsupport::toneShare(mono, 44100, 440) };
            return enough(shares.first, shares.second);
        },
        20000);
    return shares;
}

// A copy of the tone player named `name` in `folder`, known to the player detection through
// the shortcut of 酷狗音乐; the copy's path, or empty (and a failure) when it cannot be made.
inline std::string installPlayerCopy(const std::string &folder, const std::string &name)
{
    const std::string playerPath = folder + "/" + name;
    std::error_code error;
    std::filesystem::copy_file(TONE_PLAYER_PATH, playerPath, error);
    if (error) {
        ADD_FAILURE() << error.message();
        return {};
    }
    const QString shortcut = programsFolder() + QStringLiteral("/酷狗音乐/酷狗音乐.desktop");
    QDir().mkpath(QFileInfo(shortcut).path());
    QFile file(shortcut);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << shortcut.toStdString();
        return {};
    }
    file.write("[Desktop Entry]\nType=Application\nName=Player\nExec="
        + QByteArray(playerPath.c_str()) + "\n");
    file.close();
    return playerPath;
}

} // namespace programtest
