#pragma once
// pharmacy/pharmacy.h
