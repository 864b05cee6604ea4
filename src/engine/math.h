/*
 * Gives the vector and colour types the same componentwise sum, difference and scaling, which is
 * what LerpValue needs to blend them. Nothing here clamps, so sums can take colour components
 * outside 0..1, and a blend factor outside 0..1 extrapolates.
 */
#pragma once
// Small value types shared by the scene, the tweens and the renderers.

#include <cmath>
#include <cstdint>

namespace zelmora::engine {

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend bool operator==(Vec3, Vec3) = default;
};

// Colour with components in 0..1, as pictures and labels are tinted.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend Color operator+(Color p, Color q) { return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a}; }
  friend Color operator-(Color p, Color q) { return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a}; }
  friend Color operator*(Color p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }
  friend bool operator==(Color, Color) = default;
  // Takes 0xRRGGBB and ignores the top eight bits; alpha comes from its own argument. 0xff8000
  // gives r = 1, g = 128 / 255 (about 0.502) and b = 0.
  static Color FromRgb(uint32_t rgb, float alpha = 1) {
    return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, alpha};
  }
};

inline float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}
// T needs +, - and a float factor on the right.
template <class T>
T LerpValue(const T& a, const T& b, float t) {
  return a + (b - a) * t;
}

}  // namespace zelmora::engine
