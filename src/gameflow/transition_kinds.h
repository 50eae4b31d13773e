#pragma once
#include <string>

#include "gameflow/game_transition.h"

namespace gameflow {

// One full-screen quad whose alpha follows the fade value.
class GameTransitionFade : public GameTransition {
public:
    explicit GameTransitionFade(const std::string& name) : GameTransition(name) {}
    void Render() override;
    static GameTransition* Create(const std::string& name) { return new GameTransitionFade(name); }
};

// The fade, covering in 0.3 s.
class GameTransitionFadeWhite : public GameTransitionFade {
public:
    static constexpr float DURATION = 0.3f;
    explicit GameTransitionFadeWhite(const std::string& name);
    static GameTransition* Create(const std::string& name) { return new GameTransitionFadeWhite(name); }
};

// A ring of 32 segments whose inner radius closes (out) or opens (in).
class GameTransitionIris : public GameTransition {
public:
    static const int SEGMENTS = 32;
    static constexpr float OUTER_RADIUS = 1.7f;
    static constexpr float ANGLE_STEP = 6.28f / 31.0f;

    explicit GameTransitionIris(const std::string& name) : GameTransition(name) {}
    void Render() override;
    static GameTransition* Create(const std::string& name) { return new GameTransitionIris(name); }
};

// A bar growing from the left edge (out), or the cover sliding off to the
// right (in).
class GameTransitionRoll : public GameTransition {
public:
    explicit GameTransitionRoll(const std::string& name) : GameTransition(name) {}
    void Render() override;
    static GameTransition* Create(const std::string& name) { return new GameTransitionRoll(name); }
};

// The screen as 60 x 40 cells, covered in diagonal order from the top-left.
class GameTransitionGrid : public GameTransition {
public:
    static const int COLUMNS = 60;
    static const int ROWS = 40;

    explicit GameTransitionGrid(const std::string& name) : GameTransition(name) {}
    void Render() override;
    virtual bool IsCellCovered(int column, int row) const;
    static GameTransition* Create(const std::string& name) { return new GameTransitionGrid(name); }
};

// Grid cells by their distance from the centre cell (30, 20).
class GameTransitionCircle : public GameTransitionGrid {
public:
    explicit GameTransitionCircle(const std::string& name) : GameTransitionGrid(name) {}
    bool IsCellCovered(int column, int row) const override;
    static GameTransition* Create(const std::string& name) { return new GameTransitionCircle(name); }
};

// Grid cells in ten bands of four rows, wiped from the right in even bands
// and from the left in odd ones.
class GameTransitionXWipe : public GameTransitionGrid {
public:
    explicit GameTransitionXWipe(const std::string& name) : GameTransitionGrid(name) {}
    bool IsCellCovered(int column, int row) const override;
    static GameTransition* Create(const std::string& name) { return new GameTransitionXWipe(name); }
};

}  // namespace gameflow
