// Test and benchmark entry points of the sound library: the same synthesizer and the same
// output callback as KBGMOpen, driven by the caller or by an offline output instead of an audio
// device. Not part of the program's header (KBGM.h).
#ifndef KBGM_KBGM_TESTING_H
#define KBGM_KBGM_TESTING_H

#include "kbgm/KBGM.h"

#define KBGM_SAMPLE_RATE 48000

#ifdef __cplusplus
extern "C" {
#endif

/* Frames in one audio period for KBGMOpen's first argument. */
KBGM_API int KBGMPeriodFrames(int periodMs);

/* Opens the synthesizer like KBGMOpen, with the same SoundFont lookup, but no audio output.
 * KBGMClose closes it. */
KBGM_API int KBGMOpenOffline(void);

/* Chooses the output that KBGMOpen opens from its next call on: 1 an offline output, 0 the
 * system's audio output again (the default). The offline output needs no device: a thread of the
 * library renders one period every periodMs milliseconds through the same render path as the
 * audio server's output, and drops it; KBGMClose ends that thread. Fails for any other value
 * (KBGM_ERR_ARGUMENT). */
KBGM_API int KBGMUseOfflineOutput(int offline);

/* Runs the output callback once for frames frames of stereo audio into left and right, as the
 * audio driver would. Fails unless the library was opened with KBGMOpenOffline. */
KBGM_API int KBGMRender(float* left, float* right, int frames);

#ifdef __cplusplus
}
#endif

#endif
