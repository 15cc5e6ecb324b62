// The sound library: plays short Standard MIDI Files through FluidSynth.
//
// Every call returns 0 on success and a nonzero KBGM_ERR_... value on failure.
// The calls may come from any thread; the library serialises them itself.
#ifndef KBGM_KBGM_H
#define KBGM_KBGM_H

#include <stdint.h>

#if defined(__GNUC__)
#define KBGM_API __attribute__((visibility("default")))
#else
#define KBGM_API
#endif

#define KBGM_ERR_ARGUMENT 1  /* an argument outside what the call accepts */
#define KBGM_ERR_SOUNDFONT 2 /* no usable General MIDI SoundFont was found */
#define KBGM_ERR_AUDIO 3     /* no audio output could be opened */
#define KBGM_ERR_FILE 4      /* the file is missing, not a regular file, unreadable or over 1 MiB */
#define KBGM_ERR_FORMAT 5    /* the file is not a valid Standard MIDI File */
#define KBGM_ERR_HANDLE 6    /* the sound handle is 0, unknown or already freed */
#define KBGM_ERR_NOT_OPEN 7  /* the output is not open */
#define KBGM_ERR_MEMORY 8    /* out of memory or out of handles */

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the synthesizer and the audio output.
 *
 * periodMs is the length of one audio period in milliseconds, clamped to 2..100 (10 gives 480
 * frames at the library's 48 kHz). A played sound starts with the next period rendered. The
 * audio server holds twenty periods ahead, and a play or a stop replaces what it holds at once;
 * about 200 ms after the last sound has died away (at once after KBGMStop) the stream pauses
 * and the server asks for nothing until the next play. ALSA keeps two periods and runs on.
 * device selects the output; -1 is the system's default output (the audio server, else ALSA's
 * default device), and no other value is accepted at present (KBGM_ERR_ARGUMENT).
 *
 * The SoundFont is the file named by the environment variable SOLVARET_SOUNDFONT when it is set
 * and not empty (a file that is not a SoundFont then fails, KBGM_ERR_SOUNDFONT), else FluidSynth's
 * default SoundFont, else the first SoundFont found in the standard places. Fails when no SoundFont
 * is available (KBGM_ERR_SOUNDFONT; loading still works afterwards, only KBGMPlay fails).
 *
 * The audio server gets at most 2 s to answer, then ALSA's default device is tried, unless it
 * plays through a sound server's plugin (as Debian's configuration makes it while a server runs),
 * which would only wait for the same server; ALSA gets at most 1 s to open (a device that opens
 * later is closed at once). Without any audio output the call fails with KBGM_ERR_AUDIO, yet the
 * synthesizer stays open: the library looks for the audio server again every 2 s in the
 * background, whether or not anything is played, and KBGMPlay fails with KBGM_ERR_AUDIO until the
 * server is found and sounds from then on. A lost audio server is looked for again the same way.
 * Opening an open library changes nothing and returns 0, or KBGM_ERR_AUDIO while there is no
 * output. */
KBGM_API int KBGMOpen(int periodMs, int device);

/* Reads the Standard MIDI File at path and stores a new nonzero handle for it in *sound.
 *
 * Once the library is open, the samples of every instrument the file selects are read into
 * memory here (KBGM_ERR_MEMORY when far too many instruments are in use), so that playing
 * never reads the SoundFont file again.
 *
 * path is in code page 932 with '\' or '/' as separators; a relative path is looked up in the
 * current directory first, then in the installed data folder. On failure *sound is left as it
 * was. Works whether or not KBGMOpen succeeded. */
KBGM_API int KBGMLoadFile(uint32_t* sound, const char* path);

/* Forgets a loaded sound. Any value is accepted, 0 and unknown handles included (they are
 * ignored); a sound that is playing plays on to its end. Always returns 0. */
KBGM_API int KBGMFree(uint32_t sound);

/* Stops all sound, closes the output and the synthesizer and forgets every loaded sound.
 * Harmless in any state, also when KBGMOpen was never called or failed. Always returns 0. */
KBGM_API int KBGMClose(void);

/* Silences every sound at once (from the next audio period on, without waiting for it). Harmless
 * when nothing plays or nothing is open. Returns 0. */
KBGM_API int KBGMStop(void);

/* Starts a loaded sound from its beginning, cutting whatever plays, and returns at once.
 *
 * mode selects how the sound plays; 0 plays it once, no other value is accepted at present
 * (KBGM_ERR_ARGUMENT). Every play starts from the same channel state (controllers reset, piano on
 * the melodic channels, the standard kit on channel 10). Fails for handle 0, an unknown or freed
 * handle, when the library is not open (KBGM_ERR_NOT_OPEN), and while no audio output can sound
 * (KBGM_ERR_AUDIO). Never waits for the audio thread. */
KBGM_API int KBGMPlay(uint32_t sound, int mode);

#ifdef __cplusplus
}
#endif

#endif
