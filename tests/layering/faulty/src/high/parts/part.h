#pragma once
// high/parts/part.h
