#pragma once

#include <array>
#include <cstdint>
#include <string>

// What the machine last received, as the link tells it when the emergency
// stop drops everything that waits.
struct heldPose {
    bool bKnown = false;       // a pose batch reached the line since the link opened
    std::uint64_t nTag = 0;    // the tag the core handed it over with
    bool bWhole = false;       // the requested pose itself, not a step of a ramp
    std::array<int, 6> values{};
};

// What a move hands on to the rest of the program: the link, the recorder and
// the main window. The application fills it; tests note the calls.
//
// Threads: called on whichever thread moves the platform. Every call except
// PoseChanged and StopChanged is made with the motion core's lock held, so
// none of them may wait for the user-interface thread or call back into the
// core.
class IMotionOutput {
public:
    virtual ~IMotionOutput() = default;

    // The main frame's m_nActiveMove.
    virtual void SetActiveMove(int nCommand) { (void)nCommand; }
    // Computes the six servo angles for the current pose and hands the batch
    // to the link with the tag. Returns 0 when handed over, the number of the
    // first servo that is missing or cannot reach the pose (nothing sent),
    // or -1 while the link is closed (nothing computed, nothing sent).
    virtual int SendAllServos(std::uint64_t nTag)
    {
        (void)nTag;
        return -1;
    }
    // The six single-servo commands of a dialog's edit, their angles already
    // computed, handed to the link with the tag like a pose batch: a newer
    // one replaces it while it waits for the line.
    virtual void SendServoGroup(std::uint64_t nTag) { (void)nTag; }
    // The recording step after every move; shows "Bereit" when nobody records.
    virtual void RecordPose() { StatusText("Bereit"); }
    // The status step of a dialog's move that went to the link, in place of
    // the recording step (a dialog's pose is not recorded): "Bereit" when
    // nobody records, so the refusal of an earlier move does not stay.
    virtual void DialogMoveSent() { StatusText("Bereit"); }
    // Record, Play and Stop (32940 to 32942).
    virtual void RecorderCommand(int nCommand) { (void)nCommand; }
    // Text for the first pane of the status line; must not wait.
    virtual void StatusText(const std::string& text) { (void)text; }
    // The emergency stop: drop everything that has not started on the line,
    // refuse everything new, and tell what the machine last received.
    virtual heldPose HaltLine() { return {}; }
    // The first step of the stop, taken before the core's lock: a mover that
    // holds the lock while it waits for room on a stuck line is woken and
    // refused, so the stop never waits for the line. Called from any thread.
    virtual void InterruptLine() {}
    // The emergency stop was released: the line takes poses again.
    virtual void ResumeLine() {}
    // What the drawing shows has changed. Called without the lock; asks for
    // a redraw and never draws itself.
    virtual void PoseChanged() {}
};
