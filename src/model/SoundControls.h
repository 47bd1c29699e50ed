#pragma once
// What the sound controls of the reminder editor and of the sounds page show for a sound
// setting ("on|plays|pause|file"), and the setting they write back.
#include <string>

namespace orlinda {

struct TSoundControls {
    bool enabled = false;   // "Включить звук"
    bool endless = false;   // "Повторять до бесконечности" (else "Повторить проигрывание")
    int count = 1;          // the repeat number, 1..10000
    int interval = 10;      // seconds between plays, 0..6000
    std::string file;       // the sound file box's text

    static constexpr int kMaxCount = 10000;
    static constexpr int kMaxInterval = 6000;

    // "1" in the first field switches the sound on; plays of 0 or less choose endless
    // with the number 1, other plays the number itself (a missing number, or one that is
    // not a number, reads as 1); the interval defaults to 10 and a negative one gives 10.
    // Numbers beyond the boxes' ranges are brought into them.
    static TSoundControls FromSetting(const std::string& setting);

    // ("1|" or "0|") + (the number, or "0" for endless) + "|" + interval + "|" + file. The
    // file stays when the sound is off.
    std::string Text() const;
};

} // namespace orlinda
