#pragma once
// low/lowapi.h
