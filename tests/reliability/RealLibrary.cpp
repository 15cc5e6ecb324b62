// The drill fixture resets the recording stand-in of the sound library between tests; these
// tests link the real library instead, which keeps nothing a test must reset.
namespace kbgm_recorder {
void Reset() {}
} // namespace kbgm_recorder
