#pragma once
// core/shared/shared.h
