// SPDX-License-Identifier: Apache-2.0
#pragma once

// MQSET and MQINQ beyond the first selectors: the queue manager's attributes, a queue's triggers,
// open counts, creation and backout, their values and the reasons of their errors. Included at the
// end of MqiDefinitions.h.

namespace mq {

// Integer selectors.
inline constexpr MQLONG MQIA_MAX_HANDLES = 11;
inline constexpr MQLONG MQIA_OPEN_INPUT_COUNT = 17;
inline constexpr MQLONG MQIA_OPEN_OUTPUT_COUNT = 18;
inline constexpr MQLONG MQIA_BACKOUT_THRESHOLD = 22;
inline constexpr MQLONG MQIA_TRIGGER_CONTROL = 24;
inline constexpr MQLONG MQIA_TRIGGER_MSG_PRIORITY = 26;
inline constexpr MQLONG MQIA_TRIGGER_TYPE = 28;
inline constexpr MQLONG MQIA_TRIGGER_DEPTH = 29;
inline constexpr MQLONG MQIA_COMMAND_LEVEL = 31;
inline constexpr MQLONG MQIA_PLATFORM = 32;
inline constexpr MQLONG MQIA_MAX_PROPERTIES_LENGTH = 192;

// Character selectors.
inline constexpr MQLONG MQCA_COMMAND_INPUT_Q_NAME = 2003;
inline constexpr MQLONG MQCA_CREATION_DATE = 2004;
inline constexpr MQLONG MQCA_CREATION_TIME = 2005;
inline constexpr MQLONG MQCA_DEAD_LETTER_Q_NAME = 2006;
inline constexpr MQLONG MQCA_BACKOUT_REQ_Q_NAME = 2019;
inline constexpr MQLONG MQCA_TRIGGER_DATA = 2023;
inline constexpr MQLONG MQCA_Q_MGR_IDENTIFIER = 2032;

// Lengths of the character answers.
inline constexpr MQLONG MQ_DATE_LENGTH = 12;
inline constexpr MQLONG MQ_TIME_LENGTH = 8;
inline constexpr MQLONG MQ_TRIGGER_DATA_LENGTH = 64;
inline constexpr MQLONG MQ_Q_MGR_IDENTIFIER_LENGTH = 48;

// Values.
inline constexpr MQLONG MQTC_OFF = 0;
inline constexpr MQLONG MQTC_ON = 1;
inline constexpr MQLONG MQTT_NONE = 0;
inline constexpr MQLONG MQTT_FIRST = 1;
inline constexpr MQLONG MQTT_EVERY = 2;
inline constexpr MQLONG MQTT_DEPTH = 3;
inline constexpr MQLONG MQPL_UNIX = 3;
inline constexpr MQLONG MQPL_WINDOWS_NT = 11;
inline constexpr MQLONG MQCMDL_LEVEL_945 = 945;
inline constexpr MQLONG MQPROP_UNRESTRICTED_LENGTH = -1;

// Reasons.
inline constexpr MQLONG MQRC_INHIBIT_VALUE_ERROR = 2020;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_SET = 2040;
inline constexpr MQLONG MQRC_TRIGGER_CONTROL_ERROR = 2075;
inline constexpr MQLONG MQRC_TRIGGER_DEPTH_ERROR = 2076;
inline constexpr MQLONG MQRC_TRIGGER_MSG_PRIORITY_ERR = 2077;
inline constexpr MQLONG MQRC_TRIGGER_TYPE_ERROR = 2078;

} // namespace mq
