#pragma once
// records/window.h
