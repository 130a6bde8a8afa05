#pragma once
// core/core.h
