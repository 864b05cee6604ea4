#pragma once
// Boost 1.74's Asio and Beast headers use std::exchange and friends without
// including <utility>, which g++ 12 no longer pulls in by itself. Every file
// that uses Asio or Beast includes this first.

#include <utility>

#include <boost/asio.hpp>
