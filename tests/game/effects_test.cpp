// Effects, particles, flash, shake, emotes and steering: each spawner's random draws in order,
// full pools, partial bursts, the update's kind rules and the feedback and steering rules.
#include <gtest/gtest.h>

#include <functional>

#include "game/stage/steering.h"
#include "tests/game/stage_fixture.h"

namespace gametest::effects_test {
namespace {

class EffectsTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        FrameLoop.SceneId = SceneStage;
        FrameLoop.SceneFrame = 200;
        source.x = 100;
        source.y = 200;
        source.owner = 7;
        source.link = 3;
        base.x = 300;
        base.y = 400;
        base.slot = 12;
    }
    static void FillEffects(int free) {
        for (int i = 0; i < kEffectCount; ++i)
            StagePools.EffectPool[i].state = i < kEffectCount - free ? 1 : 0;
    }
    ActorRecord source{};
    LiveBase base{};
};

struct SpawnCase {
    const char* name;
    std::function<void(const ActorRecord&, const LiveBase&)> spawn;
    std::vector<int> draws;
    int effects;
};

std::vector<SpawnCase> SpawnCases() {
    const std::vector<int> per20 = {43, 16, 16, 1, 255, 8, 1};
    std::vector<int> burst20;
    for (int k = 0; k < 4; ++k) burst20.insert(burst20.end(), per20.begin(), per20.end());
    burst20.push_back(255);
    std::vector<int> tiles;
    for (int k = 0; k < 4; ++k) tiles.insert(tiles.end(), {16, 16, 1});
    tiles.push_back(255);
    return {
        {"0", [](auto& r, auto&) { SpawnEffect0(r); }, {255}, 1},
        {"3", [](auto& r, auto&) { SpawnEffect3(r); }, {255}, 1},
        {"4", [](auto& r, auto&) { SpawnEffect4(r); }, {255}, 1},
        {"15", [](auto& r, auto&) { SpawnEffect15(r); }, {255}, 1},
        {"14", [](auto& r, auto&) { SpawnEffect14(r, 1); }, {}, 1},
        {"17", [](auto& r, auto&) { SpawnEffect17Angled(r, 5); }, {}, 1},
        {"18", [](auto& r, auto&) { SpawnEffect18Angled(r, 5); }, {}, 1},
        {"9", [](auto& r, auto&) { SpawnEffect9(r); }, {255}, 1},
        {"10", [](auto&, auto& b) { SpawnEffect10(b); }, {255}, 1},
        {"10B", [](auto& r, auto&) { SpawnEffect10B(r); }, {255}, 1},
        {"19", [](auto& r, auto&) { SpawnEffect19(r); }, {}, 1},
        {"5", [](auto&, auto&) { SpawnEffect5(1, 2, 30, 0); }, {}, 1},
        {"camera", [](auto&, auto&) { SpawnCameraEffect(20); }, {}, 1},
        {"follow", [](auto& r, auto&) { SpawnFollowEffect(r, 0); }, {255, 16}, 1},
        {"any", [](auto&, auto&) { SpawnEffect(1, 2, 22, 24, 64, 2.0f); }, {}, 1},
        {"11 pair", [](auto&, auto& b) { SpawnEffect11Pair(b); }, {}, 2},
        {"11 pair B", [](auto& r, auto&) { SpawnEffect11PairB(r); }, {}, 2},
        {"1 burst 0", [](auto& r, auto&) { SpawnEffect1Burst(r, 0); }, {43, 1, 255, 8, 255}, 2},
        {"1 burst 1", [](auto& r, auto&) { SpawnEffect1Burst(r, 1); }, {43, 1, 255, 8}, 1},
        {"1 burst 2", [](auto& r, auto&) { SpawnEffect1Burst(r, 2); }, {43, 1, 255, 8}, 1},
        {"16 burst", [](auto& r, auto&) { SpawnEffect16Burst(r); }, {43, 1, 255, 255}, 2},
        {"20 burst", [](auto&, auto& b) { SpawnEffect20Burst(b); }, burst20, 5},
        {"tile break", [](auto&, auto&) { SpawnTileBreakEffect(2, 3); }, tiles, 5},
        {"6", [](auto&, auto& b) { SpawnEffect6(b, false); }, {255, 8, 8, 20, 4, 8}, 1},
        {"7", [](auto&, auto& b) { SpawnEffect7(b, true); }, {24, 8, 12, 12, 4, 20}, 1},
    };
}

TEST_F(EffectsTest, EachSpawnerMakesExactlyItsDraws) {
    for (const SpawnCase& c : SpawnCases()) {
        standin::Reset();
        Zero(StagePools.EffectPool);
        c.spawn(source, base);
        EXPECT_EQ(Draws(), c.draws) << c.name;
        EXPECT_EQ(LiveEffects(), c.effects) << c.name;
    }
}

TEST_F(EffectsTest, AFullPoolWritesAndDrawsNothing) {
    for (const SpawnCase& c : SpawnCases()) {
        standin::Reset();
        FillEffects(0);
        StagePools.EffectPool[5].x = 1234;
        c.spawn(source, base);
        EXPECT_EQ(Draws(), std::vector<int>{}) << c.name;
        EXPECT_EQ(StagePools.EffectPool[5].x, 1234) << c.name;
    }
    for (int i = 0; i < kBackgroundParticleCount; ++i)
        StagePools.BackgroundParticlePool[i].state = 1;
    standin::Reset();
    SpawnBackgroundParticleA(0, 0);
    SpawnBackgroundParticleB(0, 0);
    EXPECT_EQ(Draws(), std::vector<int>{});
}

TEST_F(EffectsTest, APartialBurstFillsTheFreeSlotsInOrderAndStops) {
    FillEffects(2);
    SpawnEffect20Burst(base);
    EXPECT_EQ(Draws(), (std::vector<int>{43, 16, 16, 1, 255, 8, 1, 43, 16, 16, 1, 255, 8, 1}));
    EXPECT_EQ(StagePools.EffectPool[2046].kind, 20);
    EXPECT_EQ(StagePools.EffectPool[2047].kind, 20);
    // The lowest free slot comes first, even with higher ones free.
    Zero(StagePools.EffectPool);
    StagePools.EffectPool[0].state = 1;
    StagePools.EffectPool[2].state = 1;
    SpawnEffect0(source);
    EXPECT_EQ(StagePools.EffectPool[1].state, 1);
    EXPECT_EQ(StagePools.EffectPool[3].state, 0);
}

TEST_F(EffectsTest, SparkFramesByBonusLevelAndCoins) {
    struct Case {
        int bonus;
        std::vector<int> coins;
        int frame;
        std::vector<int> coinDraws;
    };
    const Case cases[] = {
        {0, {1}, 61, {1}},          {999, {1}, 61, {1}},   {1000, {1, 1}, 87, {1, 1}},
        {1000, {0, 0}, 61, {1, 1}}, {2000, {1}, 88, {1}},  {2000, {0, 1}, 87, {1, 1}},
        {2000, {0, 0}, 61, {1, 1}}, {32767, {1}, 88, {1}},
    };
    for (const Case& c : cases) {
        standin::Reset();
        Zero(StagePools.EffectPool);
        FillEffects(1);
        base.bonus = static_cast<std::int16_t>(c.bonus);
        std::vector<int> draws = {0, 0, 0, 0, 0, 0};
        draws.insert(draws.end(), c.coins.begin(), c.coins.end());
        ScriptDraws(draws);
        SpawnEffect20Burst(base);
        EXPECT_EQ(StagePools.EffectPool[2047].cooldown, c.frame) << c.bonus;
        std::vector<int> expected = {43, 16, 16, 1, 255, 8};
        expected.insert(expected.end(), c.coinDraws.begin(), c.coinDraws.end());
        EXPECT_EQ(Draws(), expected) << c.bonus;
    }
    // Kinds 6 and 7: the frame by strength and bonus, no draw for it.
    base.bonus = 1500;
    Zero(StagePools.EffectPool);
    SpawnEffect6(base, true);
    SpawnEffect6(base, false);
    SpawnEffect7(base, true);
    base.bonus = 2000;
    SpawnEffect7(base, true);
    EXPECT_EQ(StagePools.EffectPool[0].cooldown, 87);
    EXPECT_EQ(StagePools.EffectPool[1].cooldown, 61);
    EXPECT_EQ(StagePools.EffectPool[2].cooldown, 89);
    EXPECT_EQ(StagePools.EffectPool[3].cooldown, 90);
    EXPECT_EQ(StagePools.EffectPool[0].owner, 12);
}

TEST_F(EffectsTest, SpawnedFields) {
    // Draws 10, 1, 200, 6: the burst's first piece keeps facing, angle and value, not the 43.
    ScriptDraws({10, 1, 200, 6});
    source.facing = 1;
    SpawnEffect1Burst(source, 1);
    const ActorRecord& e = StagePools.EffectPool[0];
    EXPECT_EQ(e.kind, 13);
    EXPECT_EQ(e.age, 16);
    EXPECT_EQ(e.facing, 1);
    EXPECT_EQ(e.angle, 200);
    EXPECT_EQ(e.value, 6);
    // Kind 17 from a record facing left: 28 - 56 to the side, 16 up; angle a + 192.
    SpawnEffect17Angled(source, 70);
    EXPECT_EQ(StagePools.EffectPool[1].x, 100 + 28 - 56);
    EXPECT_EQ(StagePools.EffectPool[1].y, 200 - 16);
    EXPECT_EQ(StagePools.EffectPool[1].angle, static_cast<std::uint8_t>(70 + 192));
    // Velocity 3 along a + 128: at a = 0 that is straight left.
    SpawnEffect18Angled(source, 0);
    EXPECT_FLOAT_EQ(StagePools.EffectPool[2].vx, -3.0f);
    EXPECT_NEAR(StagePools.EffectPool[2].vy, 0.0f, 1e-5);
    // Score numbers: variant 0 is kind 5, variant 2 kind 30.
    SpawnEffect5(10, 50, 123, 0);
    SpawnEffect5(10, 50, 123, 2);
    EXPECT_EQ(StagePools.EffectPool[3].kind, 5);
    EXPECT_EQ(StagePools.EffectPool[4].kind, 30);
    EXPECT_EQ(StagePools.EffectPool[4].y, 34);
    EXPECT_EQ(StagePools.EffectPool[4].vy, -3.0f);
    EXPECT_EQ(StagePools.EffectPool[4].value, 123);
    // The follow marker: variant 1 is kind 27 for 420 frames; speed 1 + draw x 0.01.
    ScriptDraws({9, 8});
    SpawnFollowEffect(source, 1);
    EXPECT_EQ(StagePools.EffectPool[5].kind, 27);
    EXPECT_EQ(StagePools.EffectPool[5].age, 420);
    EXPECT_EQ(StagePools.EffectPool[5].angle, 9);
    EXPECT_FLOAT_EQ(StagePools.EffectPool[5].speed, 1.08f);
    EXPECT_EQ(StagePools.EffectPool[5].value, 7);
    EXPECT_EQ(StagePools.EffectPool[5].y, 208);
    // Kind 10 marks a base in state 6.
    base.state = 6;
    SpawnEffect10(base);
    EXPECT_EQ(StagePools.EffectPool[6].value, 1);
    // The pair: angles 6 x SceneFrame and that + 128; value 0 while the base is engaged.
    base.state = 3;
    SpawnEffect11Pair(base);
    EXPECT_EQ(StagePools.EffectPool[7].angle, (6 * 200) % 256);
    EXPECT_EQ(StagePools.EffectPool[8].angle, (6 * 200 + 128) % 256);
    EXPECT_EQ(StagePools.EffectPool[7].value, 0);
    EXPECT_EQ(StagePools.EffectPool[7].y, 400 - 108);
    EXPECT_EQ(StagePools.EffectPool[7].vy, 2.5f);
}

TEST_F(EffectsTest, ParticlesAndTheirRespawn) {
    // Title particles: angle 200 to 242 from a draw of 0 to 42.
    ScriptDraws({0, 0, 0, 240, 480, 64});
    SpawnBackgroundParticleA(3, 15);
    const ActorRecord& p = StagePools.BackgroundParticlePool[0];
    EXPECT_EQ(p.angle, 200);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.x, 240 + 320 - 120);
    EXPECT_EQ(p.y, 480 + 160);
    EXPECT_EQ(p.value, 88);
    EXPECT_EQ(p.age, 120);
    EXPECT_EQ(Draws(), (std::vector<int>{42, 32, 32, 240, 480, 64}));
    // Layer 15 lives 120 frames.
    FrameLoop.SceneFrame = 0;
    for (int i = 0; i < 119; ++i) UpdateEffects();
    EXPECT_EQ(p.state, 1);
    UpdateEffects();
    EXPECT_EQ(p.state, 0);
    // Respawns: stage at frame 63 mod 64, title at 31 mod 32.
    standin::Reset();
    FrameLoop.SceneFrame = 127;
    UpdateEffects();
    EXPECT_EQ(StagePools.BackgroundParticlePool[0].kind, 0);
    EXPECT_EQ(StagePools.BackgroundParticlePool[0].age, 599);
    FrameLoop.SceneId = SceneTitle;
    FrameLoop.SceneFrame = 95;
    UpdateEffects();
    EXPECT_EQ(StagePools.BackgroundParticlePool[1].kind, 1);
    FrameLoop.SceneFrame = 96;
    UpdateEffects();
    EXPECT_EQ(StagePools.BackgroundParticlePool[2].state, 0);
}

TEST_F(EffectsTest, UpdateRulesByKind) {
    const auto spawn = [](int kind, int life) {
        SpawnEffect(0, 0, kind, life, 0, 0.0f);
        for (int i = kEffectCount - 1; i >= 0; --i) {
            if (StagePools.EffectPool[i].state) return &StagePools.EffectPool[i];
        }
        return &StagePools.EffectPool[0];
    };
    // Kind 16 follows its shot and goes with it, long before its 600 frames.
    StagePools.ShotPool[4].state = 1;
    StagePools.ShotPool[4].x = 50;
    ActorRecord* marker = spawn(16, 600);
    marker->link = 4;
    // Kind 12 follows its actor, 8 below; an index outside the pool frees it.
    StagePools.ActorPool[9].state = 1;
    StagePools.ActorPool[9].y = 70;
    ActorRecord* follow = spawn(12, 128);
    follow->value = 9;
    ActorRecord* stray = spawn(12, 128);
    stray->value = 5000;
    ActorRecord* strayShot = spawn(16, 600);
    strayShot->link = 255;
    // Kind 35 with no guardian (9999) stays where it is.
    ActorRecord* guardianMark = spawn(35, 30);
    guardianMark->x = 5;
    // Kind 24 naming a base outside the table is not freed and stands still.
    ActorRecord* release = spawn(24, 30);
    release->speed = 1e9f;
    release->vx = 3;
    UpdateEffects();
    EXPECT_EQ(marker->state, 1);
    EXPECT_EQ(marker->x, 50);
    EXPECT_EQ(follow->y, 78);
    EXPECT_EQ(stray->state, 0);
    EXPECT_EQ(strayShot->state, 0);
    EXPECT_EQ(guardianMark->state, 1);
    EXPECT_EQ(guardianMark->x, 5);
    EXPECT_EQ(release->state, 1);
    EXPECT_EQ(release->vx, 0);
    StagePools.ShotPool[4].state = 0;
    StagePools.ActorPool[9].state = 0;
    UpdateEffects();
    EXPECT_EQ(marker->state, 0);
    EXPECT_EQ(follow->state, 0);
    // Kind 24 goes once its base has the top bonus and its angle is 0.
    StagePools.LiveBases[3].bonus = 2000;
    release->speed = 3.7f;
    UpdateEffects();
    EXPECT_EQ(release->state, 0);

    // Kind 7 draws two numbers a frame, kind 20 one; others none.
    Zero(StagePools.EffectPool);
    spawn(7, 10);
    spawn(20, 10);
    spawn(1, 10);
    standin::Reset();
    UpdateEffects();
    EXPECT_EQ(Draws(), (std::vector<int>{3, 2, 3}));

    // Kind 1 damps both axes by 0.85, then moves and ages.
    Zero(StagePools.EffectPool);
    ActorRecord* spark = spawn(1, 2);
    spark->vx = 10;
    spark->vy = -20;
    UpdateEffects();
    EXPECT_FLOAT_EQ(spark->vx, 8.5f);
    EXPECT_FLOAT_EQ(spark->x, 8.5f);
    EXPECT_FLOAT_EQ(spark->y, -17.0f);
    EXPECT_EQ(spark->age, 1);
    UpdateEffects();
    EXPECT_EQ(spark->state, 0);
    // Kind 32 falls, turns by 4 - 8 facing; kind 26 turns by age / 8 + 1 by the speed's parity.
    ActorRecord* shard = spawn(32, 10);
    shard->facing = 1;
    shard->angle = 2;
    ActorRecord* ring = spawn(26, 17);
    ring->speed = 0.1f;  // trunc(1.0) odd: angle += 17 / 8 + 1 = 3
    UpdateEffects();
    EXPECT_FLOAT_EQ(shard->vy, 0.4f);
    EXPECT_EQ(shard->angle, static_cast<std::uint8_t>(2 - 4));
    EXPECT_EQ(ring->angle, 3);
    // Kind 14 renews the wings at age 8 while she hangs in the air.
    Zero(StagePools.EffectPool);
    StageState.HeroineSide.AirStopMode = 1;
    StagePools.HeroineRecord.y = 10;
    spawn(14, 8);
    UpdateEffects();
    EXPECT_EQ(StagePools.EffectPool[1].kind, 14);
    EXPECT_EQ(StagePools.EffectPool[1].y, 40);
    // Kind 23 goes once the companion is older than 820.
    Zero(StagePools.EffectPool);
    ActorRecord* ritual = spawn(23, 100);
    StagePools.CompanionRecord.age = 820;
    UpdateEffects();
    EXPECT_EQ(ritual->state, 1);
    StagePools.CompanionRecord.age = 821;
    UpdateEffects();
    EXPECT_EQ(ritual->state, 0);
}

// ---------------------------------------------------------------------------------------------
// Flash, shake and emotes.

TEST_F(EffectsTest, FlashShakeAndEmotes) {
    StartScreenFlash(8, 12);
    EXPECT_EQ(StageState.StageCamera.FlashTimer, 8);
    EXPECT_EQ(StageState.StageCamera.FlashLength, 12);
    StartScreenFlash(static_cast<std::int8_t>(-3), static_cast<std::int8_t>(200));
    EXPECT_EQ(StageState.StageCamera.FlashTimer, -3);
    EXPECT_EQ(StageState.StageCamera.FlashLength, -56);

    StageState.StageCamera.ShakeAmplitude = 28;
    RequestScreenShake(6);
    EXPECT_EQ(StageState.StageCamera.ShakeAmplitude, 28);
    RequestScreenShake(30);
    EXPECT_EQ(StageState.StageCamera.ShakeAmplitude, 30);

    source.owner = 1;
    ScriptDraws({100, 0});
    StartEmote(source, 2, 1, 0);
    StartEmote(source, 3, 1, 0);  // refused: showing
    EXPECT_EQ(StagePools.EmoteSlots[1].kind, 2);
    EXPECT_EQ(StagePools.EmoteSlots[1].age, 96);
    EXPECT_EQ(StagePools.EmoteSlots[1].owner, 1);
    EXPECT_EQ(StagePools.EmoteSlots[1].cooldown, 700);
    EXPECT_EQ(Draws(), std::vector<int>{300});
    // The cool-down waits while the balloon shows.
    for (int i = 0; i < 95; ++i) TickEmotes();
    EXPECT_EQ(StagePools.EmoteSlots[1].state, 1);
    EXPECT_EQ(StagePools.EmoteSlots[1].cooldown, 700);
    TickEmotes();
    EXPECT_EQ(StagePools.EmoteSlots[1].state, 0);
    TickEmotes();
    EXPECT_EQ(StagePools.EmoteSlots[1].cooldown, 699);
    StartEmote(source, 3, 1, 0);  // refused: cooling down
    EXPECT_EQ(StagePools.EmoteSlots[1].state, 0);
    StartEmote(source, 0, 1, 1);  // forced; kind 0 waits 1000 + draw
    EXPECT_EQ(StagePools.EmoteSlots[1].state, 1);
    EXPECT_EQ(StagePools.EmoteSlots[1].cooldown, 1000);
    EXPECT_EQ(Draws(), (std::vector<int>{300, 300}));
    // Slots outside 0 to 2 do nothing and draw nothing.
    standin::Reset();
    StartEmote(source, 1, 3, 1);
    StartEmote(source, 1, -1, 1);
    EXPECT_EQ(Draws(), std::vector<int>{});
}

// ---------------------------------------------------------------------------------------------
// Steering.

TEST_F(EffectsTest, SteeringWindowsAndBlends) {
    ActorRecord r{};
    r.vx = 2;
    r.vy = -1;
    r.speed = 3;
    r.age = 0;
    ScaleVelocityInAgeWindow(&r, 1.5f, 0, 16);  // 0 is not inside (0, 16)
    EXPECT_EQ(r.vx, 2);
    r.age = 16;
    ScaleVelocityInAgeWindow(&r, 1.5f, 0, 16);
    EXPECT_EQ(r.vx, 2);
    r.age = 1;
    ScaleVelocityInAgeWindow(&r, 1.5f, 0, 16);
    EXPECT_EQ(r.vx, 3);
    EXPECT_EQ(r.vy, -1.5f);
    EXPECT_EQ(r.speed, 4.5f);

    // Weights 4 and 1 move a fifth of the way.
    float x = 10;
    float y = 0;
    BlendVelocity(&x, &y, 0, 5, 4, 1);
    EXPECT_FLOAT_EQ(x, 8);
    EXPECT_FLOAT_EQ(y, 1);
    BlendVelocity(&x, &y, 100, 100, 0, 0);  // no weights: unchanged
    EXPECT_FLOAT_EQ(x, 8);

    // Straight at the target: the wanted direction lies inside the turn; the velocity blends
    // toward (speed, 0) and the angle follows it.
    ActorRecord target{};
    target.x = 500;
    ActorRecord s{};
    s.vx = 1;
    s.vy = 0;
    s.speed = 6;
    s.age = 5;
    SteerTowardTarget(&s, target, 4, 72, 4, 1, 16);
    // Chosen: (16 x 1 + 1 x 6) / 17 = 22 / 17; then (4 x 1 + 22 / 17) / 5.
    EXPECT_FLOAT_EQ(s.vx, (4.0f + 22.0f / 17.0f) / 5.0f);
    EXPECT_FLOAT_EQ(s.vy, 0);
    EXPECT_EQ(s.angle, 0);
    // The weighted form blends with the caller's weights: (1 x 1 + 1 x 6) / 2 = 3.5, then
    // (1 x 1 + 1 x 3.5) / 2.
    s.vx = 1;
    SteerTowardTargetWeighted(&s, target, 4, 72, 1, 1, 16);
    EXPECT_FLOAT_EQ(s.vx, 2.25f);
    // Outside the window nothing changes.
    s.age = 72;
    s.vx = 1;
    SteerTowardTarget(&s, target, 4, 72, 4, 1, 16);
    EXPECT_EQ(s.vx, 1);
    // Speed 0: the wanted velocity is 0 and the blends slow the record toward a standstill.
    s.age = 5;
    s.speed = 0;
    s.vx = 1;
    SteerTowardTarget(&s, target, 4, 72, 4, 1, 16);
    EXPECT_LT(s.vx, 1);
    EXPECT_GT(s.vx, 0);
    // A target behind: the record turns by the largest step toward the side the target lies.
    ActorRecord t{};
    t.x = -100;
    t.y = 10;  // below and behind
    ActorRecord b{};
    b.vx = 1;
    b.speed = 1;
    b.age = 5;
    SteerTowardTarget(&b, t, 4, 72, 0, 1, 32);
    // Weight 0 on the old: the velocity is the turned vector itself, length 1, turned by 32
    // steps (45 degrees) toward +y (down the screen, where the target is).
    EXPECT_NEAR(b.vx, 0.7071f, 0.01f);
    EXPECT_NEAR(b.vy, 0.7071f, 0.01f);
}

}  // namespace
}  // namespace gametest::effects_test
