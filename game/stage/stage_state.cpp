// The stage's state blocks and the reset their field lists drive.
#include "game/stage/stage_state.h"

StageStateBlocks StageState;

namespace {

struct StartReset {
    template <class T, class U>
    void Reset(const char*, T& field, U start) {
        field = static_cast<T>(start);
    }
    template <class T>
    void Kept(const char*, T&) {}
    template <class R>
    void Record(const char*, R& record) {
        VisitFields(*this, record);
    }
};

}  // namespace

void ResetStageBlocks() {
    StartReset reset;
    VisitStageBlocks(reset);
}
