// Test and benchmark entry points of the sound library: the same synthesizer and the same
// output callback as KBGMOpen, driven by the caller instead of an audio device.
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

/* Runs the output callback once for frames frames of stereo audio into left and right, as the
 * audio driver would. Fails unless the library was opened with KBGMOpenOffline. */
KBGM_API int KBGMRender(float* left, float* right, int frames);

#ifdef __cplusplus
}
#endif

#endif
