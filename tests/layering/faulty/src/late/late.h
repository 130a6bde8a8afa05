#pragma once
// late/late.h
