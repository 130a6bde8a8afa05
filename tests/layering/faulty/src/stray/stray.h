#pragma once
// stray/stray.h
